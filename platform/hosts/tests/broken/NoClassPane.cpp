// A pane library that registers no class: the host must say so, not crash.
namespace {
[[maybe_unused]] int noClassesHere = 0;
}
