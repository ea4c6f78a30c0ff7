# Install times of bench/install/run: a group of bars per payload, a bar per installer.
#   gnuplot -e "data='plot.dat'; out='install.png'" plot.gp
set terminal pngcairo size 1000,520 font "sans,10"
set output out
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set logscale y
set ylabel "install time under Wine, seconds (log scale)"
set grid ytics
set key outside right top
set xtics nomirror
set title "Installing the same payload under Wine: our Setup.exe and its peers"
names = system("head -1 " . data)
# Ours in blues (through the wizard in purples), makensis in warm colours,
# the MSI in grey, the copies in greens.
colour(n) = n eq "qvbuild-store" ? "#9ecae1" : n eq "qvbuild-quorrel" ? "#4292c6" : \
  n eq "qvbuild-brenvik" ? "#08519c" : n eq "nsis-none" ? "#fdd0a2" : n eq "nsis-zlib" ? "#fd8d3c" : \
  n eq "nsis-bzip2" ? "#d94801" : n eq "nsis-lzma" ? "#7f2704" : n eq "wixl-msi" ? "#737373" : \
  n eq "xcopy" ? "#74c476" : n eq "cp" ? "#006d2c" : n eq "wizard-store" ? "#bcbddc" : \
  n eq "wizard-quorrel" ? "#807dba" : "#54278f"
plot for [i=2:words(names)] data using i:xtic(1) title columnheader(i) linecolor rgb colour(word(names, i))
