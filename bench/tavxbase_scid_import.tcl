# Scid's import alone for bench/tavxbase.sh, as a whole process: create a database,
# import a PGN file, close it (Scid writes its files then).
# usage: tkscid tavxbase_scid_import.tcl BASE FILE.pgn
lassign $argv base pgn
set db [sc_base create $base]
sc_base import $db $pgn
puts "games [sc_base numGames $db]"
sc_base close $db
