// Classes of settings panes by name, as bundles and rows name them: list
// controllers (principal classes, detail panes), cells and header views.
// A bundle registers its classes when it is loaded:
//
//   SH_REGISTER_CONTROLLER_CLASS(OrvelleSettingsViewController)
//   SH_REGISTER_CELL_CLASS(PUPCourseCell)          // constructor (style, reuse identifier, specifier)
//   SH_REGISTER_HEADER_FOOTER_CLASS(PUPActivityIndicatorHeaderView)   // constructor (specifier)
//
// One registry per process (the host shares its platform with its bundles).
#pragma once

#include "UI/TableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class SHSpecifier;
namespace vorn::ui {
class View;
class ViewController;
}  // namespace vorn::ui

class SHClassRegistry {
public:
    using ControllerFactory = std::function<std::shared_ptr<vorn::ui::ViewController>()>;
    using CellFactory = std::function<std::shared_ptr<vorn::ui::TableViewCell>(vorn::ui::TableViewCellStyle, const std::string&,
                                                                               const std::shared_ptr<SHSpecifier>&)>;
    using HeaderFooterFactory = std::function<std::shared_ptr<vorn::ui::View>(const std::shared_ptr<SHSpecifier>&)>;

    static SHClassRegistry& shared();
    void registerControllerClass(const std::string& name, ControllerFactory factory);
    void registerCellClass(const std::string& name, CellFactory factory);
    void registerHeaderFooterClass(const std::string& name, HeaderFooterFactory factory);

    std::shared_ptr<vorn::ui::ViewController> makeController(const std::string& name) const;  // nullptr when unknown
    std::shared_ptr<vorn::ui::TableViewCell> makeCell(const std::string& name, vorn::ui::TableViewCellStyle style,
                                                      const std::string& reuseIdentifier,
                                                      const std::shared_ptr<SHSpecifier>& specifier) const;
    std::shared_ptr<vorn::ui::View> makeHeaderFooter(const std::string& name, const std::shared_ptr<SHSpecifier>& specifier) const;
    bool hasControllerClass(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, ControllerFactory> controllers_;
    std::map<std::string, CellFactory> cells_;
    std::map<std::string, HeaderFooterFactory> headers_;
};

#define SH_REGISTER_CONTROLLER_CLASS(Class)                                                                    \
    namespace {                                                                                                 \
    [[maybe_unused]] const bool Class##_shRegistered = [] {                                                     \
        SHClassRegistry::shared().registerControllerClass(#Class, [] { return std::make_shared<Class>(); });    \
        return true;                                                                                            \
    }();                                                                                                        \
    }

#define SH_REGISTER_CELL_CLASS(Class)                                                                                \
    namespace {                                                                                                       \
    [[maybe_unused]] const bool Class##_shRegistered = [] {                                                           \
        SHClassRegistry::shared().registerCellClass(                                                                  \
            #Class, [](vorn::ui::TableViewCellStyle style, const std::string& reuse, const std::shared_ptr<SHSpecifier>& s) { \
                return std::make_shared<Class>(style, reuse, s);                                                      \
            });                                                                                                       \
        return true;                                                                                                  \
    }();                                                                                                              \
    }

#define SH_REGISTER_HEADER_FOOTER_CLASS(Class)                                                                     \
    namespace {                                                                                                     \
    [[maybe_unused]] const bool Class##_shRegistered = [] {                                                         \
        SHClassRegistry::shared().registerHeaderFooterClass(#Class, [](const std::shared_ptr<SHSpecifier>& s) {     \
            return std::make_shared<Class>(s);                                                                      \
        });                                                                                                         \
        return true;                                                                                                \
    }();                                                                                                            \
    }
