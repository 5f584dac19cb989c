// The shared platform of the UI hosts and their bundles: every static
// facility library is linked in whole (see platform/CMakeLists.txt).
namespace vorn {
const char* platformSharedObjectName() { return "libVornPlatform.so"; }
}  // namespace vorn
