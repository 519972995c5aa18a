#pragma once
// Demo only: runs a list of steps that bring the demo into the states worth showing and save
// screenshots of its window. Started by `quorvix-demo --states FILE --shots DIR`; the demo then
// runs its own simulated update server and plugs tokens only when a step says so.
//
// One step a line; blank lines and lines starting with '#' are skipped:
//   plug [genuine|cloned|selfsigned] [bootloader] [corrupted] [applet=AID:VERSION ...]
//        [firmware=VERSION] [bluetooth=VERSION]     a new simulated token arrives (applet VERSION:
//                                                   8 hex digits, the others 4; corrupted: its
//                                                   firmware update was left unfinished)
//   unplug                                          every token the steps plugged leaves
//   server METHOD delay MS | server METHOD code CODE | server reset
//                                                   controls of the simulated server
//   wait OBJECT SIGNAL [SECONDS]                    until the signal (default bound 30 s)
//   until OBJECT.PROPERTY VALUE [SECONDS]           until the property reads VALUE
//   set OBJECT.PROPERTY VALUE                       write a property
//   invoke OBJECT METHOD [ARG...]                   call an invokable (or emit a signal) with
//                                                   text arguments ("true"/"false" for bools)
//   click X Y                                       a left click at window coordinates
//   pause MS
//   shot NAME                                       save DIR/NAME.png
// OBJECT is "myModel", "cvorKey", or the objectName of an item of the window, followed by
// ".property" parts for objects held in properties (e.g. "pageLoader.item").

bool startDemoDriver();
