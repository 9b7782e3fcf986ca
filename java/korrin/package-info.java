/**
 * The Windows window manager from Java: find a top-level window by its class, read its text, and
 * send or post it a message, all in {@link korrin.Korrin}.
 *
 * @since 1.0.0
 */
package korrin;
