#pragma once
// Demo only: runs a list of steps that bring the demo into the states worth showing and save
// screenshots of its window. Started by `quorvix-demo --states FILE --shots DIR`; the demo then
// plugs tokens only when a step says so. Its simulated update server is its own either way.
//
// One step a line; blank lines and lines starting with '#' are skipped:
//   plug [genuine|cloned|selfsigned] [bootloader] [corrupted] [noapplets]
//        [applet=AID:VERSION ...] [firmware=VERSION] a new simulated token arrives (applet VERSION:
//        [bluetooth=VERSION] [serial=SERIAL]        8 hex digits, the others 4; corrupted: its
//        [refused] [unreadable]                     firmware update was left unfinished;
//                                                   noapplets: without the U2F applet every token
//                                                   holds, so only the applet= ones; SERIAL:
//                                                   16 characters, one of its own per token;
//                                                   refused: the system refuses its node
//                                                   (EACCES); unreadable: its reads fail (EIO))
//   unplug                                          every token the steps plugged leaves
//   server METHOD delay MS | server METHOD code CODE | server METHOD unavailable | server reset
//                                                   controls of the simulated server
//   token hold LINE [LINE...] | token release       the last token plugged holds its answer to
//                                                   these script lines (counted from now) until
//                                                   released, one line a release (the token
//                                                   holding one now, else the last plugged)
//   until OBJECT.PROPERTY VALUE                     until the property reads VALUE (the rest of
//                                                   the line), bound 60 s, after which the demo
//                                                   ends with status 1; "token.holding" reads
//                                                   whether the last token holds a line now
//   set OBJECT.PROPERTY VALUE                       write a property
//   invoke OBJECT METHOD [ARG...]                   call an invokable (or emit a signal) with
//                                                   text arguments ("true"/"false" for bools)
//   click X Y | click OBJECT                        a left click at window coordinates or on the
//                                                   centre of a visible item, once the busy
//                                                   overlay no longer covers it (bound 60 s)
//   hover OBJECT                                    the mouse moves onto the centre of the item,
//                                                   once the overlay no longer covers it
//   shot NAME                                       save DIR/NAME.png once the window is shown,
//                                                   its pictures loaded and its popups settled
//   close                                           the window is asked to close as the window
//                                                   manager asks it; the run fails if it closes
// There is no step that waits for a signal or for a time: a signal may come before anyone
// listens, and a time is too short on a busy machine.
// OBJECT is "myModel", "cvorKey", or the objectName of an item of the window, followed by
// ".name" parts: an object held in that property, else the descendant of that objectName
// (e.g. "pageLoader.item.item.globalTips" is the switch tip of the firmware page's own host).

bool startDemoDriver();
