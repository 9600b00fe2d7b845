#pragma once
// What a program or a plug-in installs for the look of its GUI: the colour
// themes its skins select and the skin manager over its "Skins" folder (the
// skin named after the program the default). Services the process has
// already stay its own; only those made here are given up again.

class FSkinManager;
class UColorThemeManager;

class ApplicationSkinServices
{
public:
    ApplicationSkinServices() = default;
    ApplicationSkinServices(const ApplicationSkinServices&) = delete;
    ApplicationSkinServices& operator=(const ApplicationSkinServices&) = delete;
    ~ApplicationSkinServices() { release(); }

    void install(const char* defaultSkinName);
    // The current theme's state reaches the defaults before its manager goes,
    // so a save after this keeps it.
    void release();

private:
    UColorThemeManager* themes = nullptr; // one reference
    FSkinManager* skins = nullptr;        // one reference
};
