#pragma once
// The editor's commands (pages, editing, navigation, the global, program,
// sample and loop commands of its menus, key commands and skin buttons) in the
// framework's command manager, with their default keys. The initializer
// "TesselInitKeyCommands" runs it at start-up.

// Empties the global command manager and fills it from the editor's three
// tables; the user's own key commands, when the settings were read already,
// are read again after them. True.
bool initTesselKeyCommands();
