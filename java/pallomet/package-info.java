/**
 * The Windows print spooler from Java: the default printer, printer handles, printer status and job
 * count, the jobs of a queue and their control, all in {@link pallomet.Pallomet}.
 *
 * @since 1.0.0
 */
package pallomet;
