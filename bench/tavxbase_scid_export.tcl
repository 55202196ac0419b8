# Scid's export for bench/tavxbase.sh, run by tkscid: every game of a base to PGN.
# usage: tkscid tavxbase_scid_export.tcl BASE OUT.pgn
lassign $argv base out
set db [sc_base open $base]
sc_base switch $db
set t0 [clock microseconds]
sc_base export filter PGN $out
puts [format "scid export %d games in %.2f s" [sc_base numGames $db] \
  [expr {([clock microseconds] - $t0) / 1e6}]]
