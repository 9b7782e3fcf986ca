/**
 * The test platform as a JUnit 5 extension. JUnit's API is the only dependency of this package.
 * Elsewhere in the test kit only {@link io.bridges.testkit.TestPlanListener} has one, the JUnit
 * Platform's launcher API, and only the JUnit Platform loads it.
 */
package io.bridges.testkit.junit5;
