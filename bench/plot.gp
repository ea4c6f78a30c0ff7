# Draws the benchmark's totals over all sets from its CSV: compressed size
# against encode and decode speed, one point per codec, ours beside the peers.
#   gnuplot -e "csv='build/bench/results.csv'; png='docs/performance.png'" bench/plot.gp
set datafile separator ","
set terminal pngcairo size 1200,520 font "sans,10"
set output png
set multiplot layout 1,2 title "All files of both sets, pinned to one CPU"
set logscale y
set grid
set xlabel "compressed size, % of the input"
set key top right
set xrange [15:55]
# A value of the totals row of every set together, for our codecs or the peers.
total(column_, ours_) = (strcol(1) eq "codec" && strcol(2) eq "all" && strcol(3) eq "*" && \
                         (strstrt(strcol(4), "quorrel") == 1 || strstrt(strcol(4), "brenvik") == 1) == ours_) \
                        ? column(column_) : NaN
size = "(100 * $6 / $5)"
do for [speed = 8:9] {
  set ylabel (speed == 8 ? "encode MB/s" : "decode MB/s")
  plot csv using @size:(total(speed, 1)) with points pt 7 ps 1.4 lc rgb "#c03020" title "ours", \
       '' using @size:(total(speed, 1)):4 with labels offset 0,1 font ",9" notitle, \
       '' using @size:(total(speed, 0)) with points pt 5 ps 1.2 lc rgb "#3060a0" title "peers", \
       '' using @size:(total(speed, 0)):4 with labels offset 0,-1 font ",9" notitle
}
unset multiplot
