#include "Settings/SHClassRegistry.h"

#include "UI/View.h"
#include "UI/ViewController.h"

SHClassRegistry& SHClassRegistry::shared() {
    static SHClassRegistry registry;
    return registry;
}

void SHClassRegistry::registerControllerClass(const std::string& name, ControllerFactory factory) {
    std::lock_guard lock(mutex_);
    controllers_[name] = std::move(factory);
}

void SHClassRegistry::registerCellClass(const std::string& name, CellFactory factory) {
    std::lock_guard lock(mutex_);
    cells_[name] = std::move(factory);
}

void SHClassRegistry::registerHeaderFooterClass(const std::string& name, HeaderFooterFactory factory) {
    std::lock_guard lock(mutex_);
    headers_[name] = std::move(factory);
}

bool SHClassRegistry::hasControllerClass(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return controllers_.count(name) > 0;
}

std::shared_ptr<vorn::ui::ViewController> SHClassRegistry::makeController(const std::string& name) const {
    ControllerFactory f;
    {
        std::lock_guard lock(mutex_);
        auto it = controllers_.find(name);
        if (it == controllers_.end()) return nullptr;
        f = it->second;
    }
    return f();
}

std::shared_ptr<vorn::ui::TableViewCell> SHClassRegistry::makeCell(const std::string& name, vorn::ui::TableViewCellStyle style,
                                                                   const std::string& reuseIdentifier,
                                                                   const std::shared_ptr<SHSpecifier>& specifier) const {
    CellFactory f;
    {
        std::lock_guard lock(mutex_);
        auto it = cells_.find(name);
        if (it == cells_.end()) return nullptr;
        f = it->second;
    }
    return f(style, reuseIdentifier, specifier);
}

std::shared_ptr<vorn::ui::View> SHClassRegistry::makeHeaderFooter(const std::string& name,
                                                                  const std::shared_ptr<SHSpecifier>& specifier) const {
    HeaderFooterFactory f;
    {
        std::lock_guard lock(mutex_);
        auto it = headers_.find(name);
        if (it == headers_.end()) return nullptr;
        f = it->second;
    }
    return f(specifier);
}
