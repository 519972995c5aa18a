#pragma once
// The items the screens take from C++, in the QML module "Quorvix.Screen" 1.0: WindowDragArea
// and UserLog. Called once per engine, before the screens are loaded.
void registerScreenItems();
