#include "framework/core/FGlobals.h"

#include "framework/core/FFileType.h"
#include "framework/core/FString.h"

const FString& getEmptyString()
{
    static const FString text("");
    return text;
}

const FString& getUninitializedString()
{
    static const FString text("Uninitialized");
    return text;
}

const FString& getMakerName()
{
    static const FString text("Quillmark");
    return text;
}

const FFileType& getTextFileType()
{
    static const FFileType type("Text File", "TEXT", "txt");
    return type;
}

const FFileType& getTxtFileType()
{
    static const FFileType type("Text File", "TXT", "txt");
    return type;
}

const FFileType& getBinFileType()
{
    static const FFileType type("Quillmark BIN File", "DATA", "bin");
    return type;
}
