/**
 * How the bridge classes find and load their native libraries.
 *
 * @since 1.0.0
 */
package io.bridges.loading;
