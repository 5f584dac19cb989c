// Files as the platform's state needs them: whole-file reads with a size cap,
// atomic writes, folders with a mode, and property-list files.
//
//   if (auto e = writePropertyListFile(path, config); !e) log.error("%@", e.error());
//   auto value = readPropertyListFile(path);      // corrupt or truncated: VornFoundationErrorDomain 3840
//
// An atomic write puts the bytes in a new temporary file beside the target
// (O_EXCL, the given mode), fsyncs it, renames it over the target and fsyncs
// the folder: readers see the old file or the new one, never a mixture, even
// across a crash. Errors are VornPOSIXErrorDomain errors with the path.
#pragma once

#include "Foundation/Error.h"
#include "Foundation/PropertyList.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vorn {

inline constexpr std::size_t kDefaultMaxFileBytes = 64u << 20;
inline constexpr mode_t kDefaultFileMode = 0644;
inline constexpr mode_t kSecretFileMode = 0600;  // keys, passcodes and other secrets

// A regular file's whole contents; EFBIG when it is larger than maxBytes.
Expected<Data> readFile(const std::string& path, std::size_t maxBytes = kDefaultMaxFileBytes);

// Replaces (or creates) path with bytes, atomically; the file gets exactly mode.
Expected<void> writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                   mode_t mode = kDefaultFileMode);

// Creates the folder (and missing parents) with mode; an existing folder is fine.
Expected<void> createDirectory(const std::string& path, mode_t mode = 0755);

// Makes path an empty regular file of kSecretFileMode when it is missing, and
// narrows an existing one to that mode, before a library (a database) opens it.
// A symbolic link or anything but a regular file is refused.
Expected<void> preparePrivateFile(const std::string& path);

// Removes a file, a symbolic link (not its target) or a folder with its contents.
// A missing path is not an error.
Expected<void> removeItem(const std::string& path);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);

// Property-list files: read with the limits (the byte cap also caps the file),
// written atomically, binary by default.
Expected<Value> readPropertyListFile(const std::string& path, const PropertyListLimits& limits = {});
Expected<void> writePropertyListFile(const std::string& path, const Value& value,
                                     PropertyListFormat format = PropertyListFormat::Binary,
                                     mode_t mode = kDefaultFileMode);

// Test hook: called after the temporary file is written and synced, before the
// rename. Returning an Error stops the write there, as a crash would: the
// target is left as it was (and the temporary file stays behind, as after a
// real crash). Pass an empty function to remove the hook.
using AtomicWriteFaultHook = std::function<std::optional<Error>(const std::string& path)>;
void setAtomicWriteFaultHookForTesting(AtomicWriteFaultHook hook);

}  // namespace vorn
