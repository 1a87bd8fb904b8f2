#pragma once
// The start's offer of the copies that ends kept of unsaved work. Once the
// main window is up, active and no other question is open, each copy in
// "Kopien" is named briefly (its kind and name, never the folder's path);
// one its editor can take is offered as a question through the dialog
// service: Yes opens it into its editor, No declines it (the second time,
// counted across starts, it goes to "Kopien/alt"). One question at a time:
// the next comes once the copy opened is in its editor. An end (a log-out
// during the question) stops the offer and counts nothing; a copy not
// answered is offered again at the next start.

class QWidget;

// Starts the offer for the main window Window (it lives as long as the window).
void OfferKeptCopies(QWidget *Window);
