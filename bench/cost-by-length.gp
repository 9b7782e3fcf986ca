# Cost by text length, from the data file that bench.Bench writes: ours against
# JNA's two ways, each point the median of its rounds with their quartiles.
#   gnuplot -e "data='FILE'; out='FILE.svg'; machine='CPU'" bench/cost-by-length.gp
set terminal svg size 820,600 dynamic font "sans,12" background "white"
set output out
set title sprintf("One call by text length: Linux x86-64, stand-in platform\n%s", machine)
set xlabel "text length, ASCII bytes"
set ylabel "nanoseconds per call (median, quartiles)"
set logscale x 2
set logscale y 10
set xtics ("16 B" 16, "64 B" 64, "256 B" 256, "1 KiB" 1024, "2 KiB" 2048, "4 KiB" 4096, "16 KiB" 16384, "64 KiB" 65536)
set xrange [12:90000]
set grid xtics ytics mxtics mytics lc "grey85"
set key below
plot data using 1:2:3:4 with yerrorlines lw 2 pt 7 lc "#1f77b4" title "getJobName, ours", \
     ""   using 1:5:6:7 with yerrorlines lw 2 pt 5 lc "#d62728" title "getJobName, JNA interface", \
     ""   using 1:8:9:10 with yerrorlines lw 2 pt 9 lc "#ff7f0e" title "getJobName, JNA direct", \
     ""   using 1:11:12:13 with yerrorlines lw 1 dt 2 pt 7 lc "#1f77b4" title "getDefaultPrinter, ours", \
     ""   using 1:14:15:16 with yerrorlines lw 1 dt 2 pt 5 lc "#d62728" title "getDefaultPrinter, JNA interface", \
     ""   using 1:17:18:19 with yerrorlines lw 1 dt 2 pt 9 lc "#ff7f0e" title "getDefaultPrinter, JNA direct"
