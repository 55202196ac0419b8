#pragma once
// Books in the main program: each game window gets its book manager (the
// controller plays and learns through it), and the "Book" menu opens the book
// window, opens and creates books and edits the book options.
namespace zw::books {

// Registers the frame extension; call once before the shell runs.
void installBookMenu();

}  // namespace zw::books
