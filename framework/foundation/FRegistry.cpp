#include "framework/foundation/FRegistry.h"

#include "framework/core/FString.h"
#include "framework/foundation/FPath.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using platform::Registry;
using platform::RegistryKey;
using platform::RegistryKeyInfo;
using platform::RegistryRoot;

FRegistry FRegistry::instance;

namespace {

bool rootOf(int32_t root, RegistryRoot& out)
{
    if (root < 0 || root > 2)
        return false;
    out = RegistryRoot(root);
    return true;
}

// The registry's own syntax separates keys with backslashes.
std::string keySyntax(const FString& text)
{
    std::string key(text.text());
    for (char& c : key)
        if (c == kPathSeparator)
            c = '\\';
    return key;
}

std::string_view view(const FString& text)
{
    return std::string_view(text.text(), size_t(text.length()));
}

// Opens the key that holds a path's value.
bool openValueKey(int32_t root, const FPath* path, uint32_t access, RegistryKey& key, FString& valueName)
{
    RegistryRoot rootKey;
    FString keyText;
    if (!path || !rootOf(root, rootKey) || !FRegistry::splitRegistryPath(path, keyText, valueName))
        return false;
    return Registry::openKey(rootKey, view(keyText), access, key) == platform::kRegSuccess;
}

// Opens the key named by a path's full text, whatever the path's kind.
bool openNamedKey(int32_t root, const FPath* keyPath, uint32_t access, RegistryKey& key)
{
    RegistryRoot rootKey;
    if (!keyPath || !rootOf(root, rootKey))
        return false;
    return Registry::openKey(rootKey, keySyntax(keyPath->getFullPathText()), access, key) == platform::kRegSuccess;
}

// A text value in a buffer one byte larger than the largest value of its key,
// so that a value stored without terminator still ends in one.
bool readText(int32_t root, const FPath* path, std::string& text)
{
    uint32_t size = FRegistry::getRegistryMaxValueSize(root, path);
    if (size == 0)
        return false;
    std::vector<char> buffer(size_t(size) + 1, 0);
    uint32_t read = FRegistry::readRegistryValue(root, path, buffer.data(), size, kRegistryString);
    if (read == 0)
        return false;
    text.assign(buffer.data(), strnlen(buffer.data(), read));
    return true;
}

bool writeText(int32_t root, const FPath* path, const std::string& text)
{
    uint32_t size = uint32_t(text.size() + 1);
    return FRegistry::writeRegistryValue(root, path, text.c_str(), size, kRegistryString) == size;
}

} // namespace

bool FRegistry::splitRegistryPath(const FPath* path, FString& keyText, FString& valueName)
{
    if (!path) {
        keyText.assign(nullptr);
        valueName.assign(nullptr);
        return false;
    }
    if (path->isFolder()) {
        path->getFullPath(keyText);
        keyText.replaceChar(kPathSeparator, '\\');
        valueName.assign(nullptr);
    } else {
        path->getFolder(keyText);
        keyText.replaceChar(kPathSeparator, '\\');
        int32_t length = keyText.length();
        if (length >= 2 && keyText.charAt(length - 1) == '\\')
            keyText.remove(length - 1);
        valueName.assignString(path->getName());
    }
    return !keyText.isEmpty();
}

uint32_t FRegistry::readRegistryValue(int32_t root, const FPath* path, void* buffer, uint32_t size, int32_t type)
{
    RegistryKey key;
    FString valueName;
    if (!openValueKey(root, path, platform::kKeyQueryValue, key, valueName))
        return 0;
    uint32_t storedType = 0;
    uint32_t count = size;
    if (Registry::queryValue(key, view(valueName), &storedType, buffer, &count) != platform::kRegSuccess)
        count = 0;
    if (type != kRegistryAnyType && uint32_t(type) != storedType)
        return 0;
    return count;
}

uint32_t FRegistry::getRegistryMaxValueSize(int32_t root, const FPath* path)
{
    RegistryKey key;
    FString valueName;
    if (!openValueKey(root, path, platform::kKeyQueryValue, key, valueName))
        return 0;
    RegistryKeyInfo info;
    if (Registry::queryInfo(key, info) != platform::kRegSuccess)
        return 0;
    return info.maxValueDataLength;
}

uint32_t FRegistry::countRegistryEntries(int32_t root, const FPath* keyPath, bool values)
{
    RegistryKey key;
    if (!openNamedKey(root, keyPath, platform::kKeyQueryValue, key))
        return 0;
    RegistryKeyInfo info;
    if (Registry::queryInfo(key, info) != platform::kRegSuccess)
        return 0;
    return values ? info.values : info.subKeys;
}

bool FRegistry::enumRegistryKey(FPath& out, int32_t root, const FPath* keyPath, uint32_t index, bool values)
{
    RegistryKey key;
    if (!openNamedKey(root, keyPath, platform::kKeyEnumerateSubKeys | platform::kKeyQueryValue, key))
        return false;
    char name[1024];
    uint32_t nameSize = sizeof(name);
    int32_t result = values ? Registry::enumValue(key, index, name, &nameSize, nullptr, nullptr, nullptr)
                            : Registry::enumKey(key, index, name, &nameSize);
    if (result != platform::kRegSuccess)
        return false;
    name[std::min<uint32_t>(nameSize, sizeof(name) - 1)] = 0;
    if (&out != keyPath)
        out.assign(*keyPath);
    out.descend(name, kPathFile);
    return true;
}

bool FRegistry::isRegistryKeyEmpty(int32_t root, const FPath* keyPath)
{
    RegistryKey key;
    if (!openNamedKey(root, keyPath, platform::kKeyQueryValue, key))
        return true;
    RegistryKeyInfo info;
    if (Registry::queryInfo(key, info) != platform::kRegSuccess)
        info = RegistryKeyInfo();
    // One value, typically the default value, does not make a key non-empty.
    uint32_t values = info.values > 0 ? info.values - 1 : 0;
    return info.subKeys + values == 0;
}

uint32_t FRegistry::writeRegistryValue(int32_t root, const FPath* path, const void* data, uint32_t size,
                                       int32_t type)
{
    RegistryRoot rootKey;
    FString keyText, valueName;
    if (!path || !rootOf(root, rootKey) || !splitRegistryPath(path, keyText, valueName))
        return 0;
    std::string_view keyName = view(keyText);
    RegistryKey key;
    if (Registry::openKey(rootKey, keyName, platform::kKeyWrite, key) != platform::kRegSuccess &&
        Registry::createKey(rootKey, keyName, platform::kKeyWrite, key) != platform::kRegSuccess)
        return 0;
    if (Registry::setValue(key, view(valueName), uint32_t(type), data, size) != platform::kRegSuccess)
        return 0;
    return size;
}

bool FRegistry::readRegistryInt(int32_t root, const FPath* path, int32_t& value)
{
    int32_t read = 0;
    if (readRegistryValue(root, path, &read, sizeof(read), kRegistryDword) != sizeof(read))
        return false;
    value = read;
    return true;
}

bool FRegistry::writeRegistryInt(int32_t root, const FPath* path, int32_t value)
{
    return writeRegistryValue(root, path, &value, sizeof(value), kRegistryDword) == sizeof(value);
}

bool FRegistry::readRegistryString(int32_t root, const FPath* path, FString& text)
{
    std::string read;
    if (!readText(root, path, read))
        return false;
    text.assign(read.c_str(), int32_t(read.size()));
    return true;
}

bool FRegistry::writeRegistryString(int32_t root, const FPath* path, const char* text)
{
    return writeText(root, path, text ? text : "");
}

bool FRegistry::readRegistryIntText(int32_t root, const FPath* path, int32_t& value)
{
    std::string read;
    if (!readText(root, path, read))
        return false;
    int32_t parsed = 0;
    if (platform::parseInt32(read, parsed).consumed > 0)
        value = parsed;
    return true;
}

bool FRegistry::writeRegistryIntText(int32_t root, const FPath* path, int32_t value)
{
    return writeText(root, path, platform::formatInt(value));
}

bool FRegistry::readRegistryFloatText(int32_t root, const FPath* path, double& value)
{
    std::string read;
    if (!readText(root, path, read))
        return false;
    double parsed = 0.0;
    platform::parseDouble(read, parsed);
    value = parsed;
    return true;
}

bool FRegistry::writeRegistryFloatText(int32_t root, const FPath* path, double value)
{
    // The whole text, however long: "%f" of a large value has hundreds of digits.
    return writeText(root, path, platform::formatDouble(value, 'f', 6));
}

uint32_t FRegistry::readRegistryBinary(int32_t root, const FPath* path, void* buffer, uint32_t size)
{
    return readRegistryValue(root, path, buffer, size, kRegistryBinary);
}

uint32_t FRegistry::writeRegistryBinary(int32_t root, const FPath* path, const void* data, uint32_t size)
{
    return writeRegistryValue(root, path, data, size, kRegistryBinary);
}

bool FRegistry::deleteRegistryValue(int32_t root, const FPath* path)
{
    RegistryKey key;
    FString valueName;
    if (!openValueKey(root, path, platform::kKeyWrite, key, valueName))
        return false;
    return Registry::deleteValue(key, view(valueName)) == platform::kRegSuccess;
}

bool FRegistry::deleteRegistryKeyTree(int32_t root, const FPath* path)
{
    if (!path)
        return false;
    if (path->getKind() == kPathFile)
        return deleteRegistryValue(root, path);
    RegistryRoot rootKey;
    FString keyText = path->getFullPathText();
    if (keyText.isEmpty() || !rootOf(root, rootKey))
        return false;
    // One transaction: the tree goes as a whole or not at all.
    return Registry::deleteKeyTree(rootKey, keySyntax(keyText)) == platform::kRegSuccess;
}
