# Each method's cost inside the real 32-bit Windows JVM under Wine, from the
# data that bench/real-jvm-bench writes ("method" median q1 q3, nanoseconds).
#   gnuplot -e "data='FILE'; out='FILE.svg'; machine='CPU'" bench/real-jvm.gp
set terminal svg size 900,600 dynamic font "sans,12" background "white"
set output out
set title sprintf("One call inside a real 32-bit Windows JVM (8u131, client VM) under Wine\nLinux x86-64, %s", machine)
set ylabel "nanoseconds per call (median, quartiles)"
set logscale y 10
set format y "10^{%L}"
set yrange [1:*]
set style fill solid 0.6 border -1
set boxwidth 0.6
set xtics rotate by -40 left nomirror
set grid ytics mytics lc "grey85"
set bmargin 14
set rmargin 24
unset key
plot data using 0:2:xtic(1) with boxes lc "#1f77b4", \
     ""   using 0:2:3:4 with yerrorbars lc "black" pt 0
