#pragma once
// The settings group "import": the preview volume's default and the two
// process-wide paths of the imports, the last target folder and the last
// source path. The paths live here between the load and the save of the
// settings; the imports change them in place.

class FNPath;

inline constexpr const char* kImportSettingsGroup = "import";

// Loaded with the settings: "volume" gets 800 when it has no value;
// "targetFolder" and "sourcePath" are read as native paths, missing ones
// stored back as empty paths.
void loadImportSettings();
// Saved with the settings: both paths written back.
void storeImportSettings();

// The process-wide paths (never null; not referenced for the caller).
FNPath& getImportTargetFolder();
FNPath& getImportSourcePath();
