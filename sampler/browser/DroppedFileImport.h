#pragma once
// The imports of the sampler's own dropped nodes, each called by the
// importTo of its node classes with the drop's lists and options: files
// (audio, program and drum-machine script files) through the editor's
// loader, programs read out of program and bank files, a whole bank, and
// single zones of program files. Each imports the items it understands and
// appends the others, in order and without references, to `next`.

class CmContainer;
class ImportOptions;

// Audio, program and script file nodes: asks how to import them (the import
// or the key-mapping dialog, unless the options are settled) and loads them,
// audio files first. False when nothing was loaded: no files, a dialog or
// the "Not enough" question cancelled, no editor.
bool importFileItems(CmContainer& remaining, CmContainer& next, ImportOptions& options);

// Program nodes of program and bank files (and every node derived from
// them): each read program goes into a program of the sampler, merged or
// replacing it. False when no program follows the last one placed.
bool importProgramItems(CmContainer& remaining, CmContainer& next, ImportOptions& options);

// The first bank node's file becomes the sampler's bank; nothing else of the
// drop is imported. False without a bank node.
bool importBankItem(CmContainer& remaining, CmContainer& next, ImportOptions& options);

// Zone nodes: copies of their zones go last into the target, selected.
// False without a target.
bool importZoneItems(CmContainer& remaining, CmContainer& next, ImportOptions& options);
