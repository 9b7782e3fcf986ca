package io.bridges.testkit.junit5;

import java.lang.annotation.Documented;
import java.lang.annotation.ElementType;
import java.lang.annotation.Retention;
import java.lang.annotation.RetentionPolicy;
import java.lang.annotation.Target;

/**
 * Turns strict mode on for a test, or every test of a class, that {@link TestPlatformExtension}
 * serves: a fault, answer, hook or module-loading mode that the test (its {@code @BeforeEach} methods
 * included) scripted and that never came into play fails it. See {@code TestPlatform.beStrict()}.
 */
@Documented
@Retention(RetentionPolicy.RUNTIME)
@Target({ElementType.METHOD, ElementType.TYPE})
public @interface StrictPlatform {}
