# Scid's side of bench/databases.sh, run by tkscid: a base made from the file, then
# opening it and a White-name header search (median of 7 each).
# usage: tkscid databases_scid.tcl BASE FILE.pgn PLAYER
lassign $argv base pgn player
set db [sc_base create $base]
sc_base import $db $pgn
set n [sc_base numGames $db]
sc_base close $db
proc median {l} { return [lindex [lsort -real $l] [expr {[llength $l] / 2}]] }
set opens {}
set searches {}
for {set i 0} {$i < 7} {incr i} {
  set t0 [clock microseconds]
  set db [sc_base open $base]
  lappend opens [expr {([clock microseconds] - $t0) / 1000.0}]
  set f [sc_filter new $db]
  set t0 [clock microseconds]
  sc_filter search $db $f header -white $player -filter AND
  set found [sc_filter count $db $f]
  lappend searches [expr {([clock microseconds] - $t0) / 1000.0}]
  sc_filter release $db $f
  sc_base close $db
}
puts [format "scid: %d games: open %.1f ms; filter White \"%s\" (%d games) %.1f ms" \
    $n [median $opens] $player $found [median $searches]]
exit
