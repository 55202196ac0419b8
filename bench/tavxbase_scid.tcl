# Scid's side of bench/tavxbase.sh, run by tkscid: import a PGN file into a new
# database, then time header searches.
# usage: tkscid tavxbase_scid.tcl BASE FILE.pgn PLAYER EVENT
lassign $argv base pgn player event
set db [sc_base create $base]
set t0 [clock microseconds]
sc_base import $db $pgn
set us [expr {[clock microseconds] - $t0}]
set n [sc_base numGames $db]
puts [format "scid import %d games in %.2f s" $n [expr {$us / 1e6}]]
puts "scid search over $n games"

proc timeSearch {db what args} {
  set f [sc_filter new $db]
  set times {}
  for {set i 0} {$i < 7} {incr i} {
    sc_filter reset $db $f full
    set t0 [clock microseconds]
    sc_filter search $db $f header {*}$args -filter AND
    set found [sc_filter count $db $f]
    lappend times [expr {([clock microseconds] - $t0) / 1000.0}]
  }
  set times [lsort -real $times]
  puts [format "scid search %-30s %7d games  median %7.2f ms  best %7.2f ms" \
      $what $found [lindex $times 3] [lindex $times 0]]
  sc_filter release $db $f
}
timeSearch $db "white \"$player\"" -white $player
timeSearch $db "event \"$event\"" -event $event
timeSearch $db "date 2000-2009" -date {2000.01.01 2009.12.31}
# Scid keeps the imported base in memory and writes its files when it is closed;
# that time is reported too, since our import's time includes writing the file.
set t0 [clock microseconds]
sc_base close $db
puts [format "scid close %.2f s" [expr {([clock microseconds] - $t0) / 1e6}]]
