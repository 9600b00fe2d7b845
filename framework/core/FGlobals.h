#pragma once
// Texts and file types that the framework keeps as globals. Each is made on
// first use, so static initialisers of any source file may ask for them.

class FFileType;
class FString;

// "" and "Uninitialized": the defaults that texts start from.
const FString& getEmptyString();
const FString& getUninitializedString();
// "Quillmark", the maker of the system.
const FString& getMakerName();

// "Text File" with the type codes "TEXT" and "TXT", extension "txt".
const FFileType& getTextFileType();
const FFileType& getTxtFileType();
// "Quillmark BIN File": type "DATA", extension "bin".
const FFileType& getBinFileType();
