/**
 * A scriptable Windows platform for tests on Linux JVMs (x86-64 and x86) and Windows JVMs (32-bit and
 * 64-bit): with this artifact on a test class path, {@code pallomet.Pallomet} and {@code
 * korrin.Korrin} load libraries that talk to a stand-in print spooler,
 * window manager and module loader, which {@link io.bridges.testkit.TestPlatform} scripts and
 * observes.
 */
package io.bridges.testkit;
