#pragma once
// The one registry of an application's preferences: a tree of folders (the
// pages of the preference editor) holding the preferences, commands for the
// on/off and choice preferences, the stored settings kept in step with the
// defaults pool, and all preferences (or the marked folders) as one attribute
// set for stored configurations.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmContainer;
class GPreference;
class GTree;
class GTreeEntry;

class GPreferenceManager : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GPreferenceManager, CmObject)

public:
    GPreferenceManager();
    // Shares the tree (a reference of its own).
    GPreferenceManager(const GPreferenceManager& other);
    ~GPreferenceManager() override;

    // Takes over the caller's reference; on false the preference is released.
    // `path` is a null-terminated list of folder titles (null or empty: the root).
    bool addPreference(GPreference* preference, const char* const* path, const char* sortKey = nullptr);
    // Titles compare exactly; folders are made only with `create`.
    GTreeEntry* findEntry(const char* const* path, bool create);
    CmObject* findPreference(const char* const* path);
    // Adds the direct children's preferences; true when the container is then not empty.
    bool collectPreferences(const char* const* path, CmContainer& container);
    void loadAll();
    void saveAll();
    void setCommandsEnabled(bool state);
    void setConfigurationsEnabled(bool state) { configurationsEnabled = state; }
    void setStoreMarkedOnly(bool state) { storeMarkedOnly = state; }

    // Opens the preference editor modally on the page remembered from the
    // last time; the page path is not used (no caller passes one).
    virtual void openEditor(const char* pagePath);

    bool storeAttributes(FAttributes& attributes) override;
    // Preferences found in the set are marked shown, so that Apply applies them.
    bool restoreAttributes(FAttributes& attributes) override;
    int32_t notify(FMessage& message) override;

    GTree* getTree() const { return tree; }
    bool isConfigurationsEnabled() const { return configurationsEnabled; }
    bool isStoreMarkedOnly() const { return storeMarkedOnly; }
    bool isCommandsEnabled() const { return commandsEnabled; }

    // The application's manager, which the defaults pool's callbacks and the
    // edit modifiers reach; null while there is none. Not counted.
    static GPreferenceManager* getApplicationManager();
    static void setApplicationManager(GPreferenceManager* manager);

private:
    GTree* tree = nullptr;
    bool configurationsEnabled = false;
    bool storeMarkedOnly = false;
    bool commandsEnabled = false;
};

// Every preference held in the tree's entries, at any depth.
void forEachPreference(GTree* tree, void (*action)(GPreference&));

// The defaults pool's load and save callbacks over the application's manager.
void loadPreferences();
void savePreferences();
