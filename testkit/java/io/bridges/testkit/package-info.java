/**
 * A scriptable Windows platform for tests on Linux: with this artifact on a test class path, {@code
 * pallomet.Pallomet} and {@code korrin.Korrin} load libraries that talk to a stand-in print spooler,
 * window manager and module loader, which {@link io.bridges.testkit.TestPlatform} scripts and
 * observes.
 */
package io.bridges.testkit;
