/**
 * The test platform as a JUnit 5 extension. JUnit's API is the only dependency of this package, and
 * only this package has one.
 */
package io.bridges.testkit.junit5;
