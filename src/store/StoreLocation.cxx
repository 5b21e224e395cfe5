/*
 * Builds the store file path and data folder, each from XdgFolder given a fallback.
 */
#include "store/StoreLocation.hxx"

#include "platform/posix/XdgFolders.hxx"

namespace tessaril
{

std::string DefaultStorePath()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/tessaril/store.db";
}

std::string DataHome()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace tessaril
