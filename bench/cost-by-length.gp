# Cost by text length, from the data file that bench.Bench writes:
#   gnuplot -e "data='FILE'; out='FILE.svg'" bench/cost-by-length.gp
set terminal svg size 760,480 dynamic font "sans,12" background "white"
set output out
set title "One call by text length (host build, stand-in platform)"
set xlabel "text length, bytes"
set ylabel "nanoseconds per call"
set logscale x 2
set logscale y 10
set xtics ("16 B" 16, "64 B" 64, "256 B" 256, "1 KiB" 1024, "2 KiB" 2048, "4 KiB" 4096, "16 KiB" 16384, "64 KiB" 65536)
set xrange [12:90000]
set grid xtics ytics mxtics mytics lc "grey85"
set key bottom right
plot data using 1:2 with linespoints lw 2 pt 7 lc "#1f77b4" title "getDefaultPrinter, ours", \
     ""   using 1:3 with linespoints lw 2 pt 6 lc "#2ca02c" title "getDefaultPrinter, literal", \
     ""   using 1:4 with linespoints lw 2 pt 5 lc "#d62728" title "getDefaultPrinter, JNA", \
     ""   using 1:5 with linespoints lw 1 dt 2 pt 7 lc "#1f77b4" title "getJobName, ours", \
     ""   using 1:6 with linespoints lw 1 dt 2 pt 6 lc "#2ca02c" title "getJobName, literal", \
     ""   using 1:7 with linespoints lw 1 dt 2 pt 5 lc "#d62728" title "getJobName, JNA"
