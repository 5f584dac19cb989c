#include "OrvelleKit/OVKShowOpenDialogOperation.h"

#include "OrvelleKit/OVKError.h"
#include "OrvelleKit/OVKHelpers.h"

#include "Foundation/Assert.h"
#include "Foundation/DispatchQueue.h"
#include "Foundation/VornRoot.h"
#include "Log/Log.h"
#include "Quendle/QNDError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const vorn::Logger& log() {
    static const vorn::Logger logger("com.quorvin.orvelle", "OpenDialog");
    return logger;
}

struct ServiceSlot {
    std::mutex mutex;
    std::shared_ptr<vorn::SystemAlertService> service;
};
ServiceSlot& slot() {
    static ServiceSlot s;
    return s;
}

std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

vorn::Error posixError(int code, const std::string& path) {
    return vorn::Error(vorn::kPOSIXErrorDomain, code, {{vorn::kFilePathErrorKey, path}});
}

// Copies without replacing: the target is made with O_EXCL.
std::optional<vorn::Error> copyFile(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return posixError(errno, from);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        int code = errno;
        ::close(in);
        return posixError(code, to);
    }
    char buffer[1 << 16];
    std::optional<vorn::Error> failure;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = posixError(errno, from);
            break;
        }
        for (ssize_t written = 0; written < n;) {
            ssize_t w = ::write(out, buffer + written, std::size_t(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                failure = posixError(errno, to);
                break;
            }
            written += w;
        }
        if (failure) break;
    }
    if (!failure && ::fsync(out) != 0) failure = posixError(errno, to);
    ::close(in);
    ::close(out);
    if (failure) ::unlink(to.c_str());
    return failure;
}

}  // namespace

OVKShowOpenDialogOperation::OVKShowOpenDialogOperation(std::set<std::string> fileURLs, bool keepOriginalFiles,
                                                       std::optional<vorn::Data> previewImageData,
                                                       std::optional<std::string> senderName, bool autoAccept,
                                                       std::optional<std::string> sourceBundleIdentifier,
                                                       std::optional<std::string> filesDescription)
    : fileURLs_(std::move(fileURLs)),
      keepOriginalFiles_(keepOriginalFiles),
      previewImageData_(std::move(previewImageData)),
      senderName_(std::move(senderName)),
      autoAccept_(autoAccept),
      sourceBundleIdentifier_(std::move(sourceBundleIdentifier)),
      filesDescription_(std::move(filesDescription)) {}

void OVKShowOpenDialogOperation::setSystemAlertService(std::shared_ptr<vorn::SystemAlertService> service) {
    std::lock_guard lock(slot().mutex);
    slot().service = std::move(service);
}

std::shared_ptr<vorn::SystemAlertService> OVKShowOpenDialogOperation::systemAlertService() {
    std::lock_guard lock(slot().mutex);
    return slot().service;
}

std::vector<std::string> OVKShowOpenDialogOperation::acceptedFileURLs() const {
    std::lock_guard lock(acceptedMutex_);
    return accepted_;
}

std::string OVKShowOpenDialogOperation::availableDestinationPath(const std::string& folder, const std::string& name) {
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    std::string candidate = folder + "/" + name;
    struct stat st {};
    for (int n = 2; ::lstat(candidate.c_str(), &st) == 0; ++n) candidate = folder + "/" + stem + " " + std::to_string(n) + extension;
    return candidate;
}

void OVKShowOpenDialogOperation::main() {
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<OVKShowOpenDialogOperation>(weak.lock())) self->show();
    });
}

void OVKShowOpenDialogOperation::show() {
    VORN_ASSERT_MAIN_THREAD();
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if (fileURLs_.empty() || destinationFolder_.empty()) return endOperationWithError(OVKInvalidParameterError(fileURLs_.empty() ? "fileURLs" : "destinationFolder"));
    std::string names;
    for (const auto& url : fileURLs_) {
        auto path = ovk_pathFromFileURL(url);
        struct stat st {};
        if (!path || ::lstat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            log().error("Refusing to offer %{public}@: not a regular file", url);
            return endOperationWithError(OVKInvalidParameterError("fileURLs"));
        }
        names += (names.empty() ? "" : ", ") + baseName(*path);
    }
    if (autoAccept_) return acceptFiles();
    auto service = systemAlertService();
    if (!service) return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotificationNotCreated));
    const auto count = fileURLs_.size();
    std::string header = senderName_.value_or("Your teacher") + (count == 1 ? " sent you a file" : " sent you " + std::to_string(count) + " files");
    vorn::Dictionary options{{vorn::kSystemAlertHeaderKey, header},
                             {vorn::kSystemAlertMessageKey, filesDescription_.value_or(names)},
                             {vorn::kSystemAlertDefaultButtonKey, "Accept"},
                             {vorn::kSystemAlertAlternateButtonKey, "Decline"},
                             {vorn::kSystemAlertDontDismissOnUnlockKey, true}};
    auto created = service->createNotification(options, 0, vorn::kSystemAlertPlainAlertLevel);
    if (!created)
        return endOperationWithError(
            OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotificationNotCreated, {{kOVKUserNotificationErrorCodeKey, created.error().code}}));
    auto weak = std::weak_ptr<OVKShowOpenDialogOperation>(std::static_pointer_cast<OVKShowOpenDialogOperation>(shared_from_this()));
    if (service->addResponseSource(*created, [weak](vorn::SystemAlertHandle, unsigned long flags) {
            if (auto self = weak.lock()) self->answered(flags);
        })) {
        service->releaseNotification(*created);
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeUserNotificationSourceNotCreated));
    }
    alert_ = *created;
    service_ = service;
    log().info("Offering %{public}d files from %{public}@", std::int64_t(count), sourceBundleIdentifier_.value_or("a teacher"));
}

void OVKShowOpenDialogOperation::answered(unsigned long flags) {
    VORN_ASSERT_MAIN_THREAD();
    releaseAlert();
    if (!isExecuting() || isEnded()) return;
    if (isCancelled()) return endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    if ((flags & 3) != vorn::kSystemAlertDefaultResponse) {
        log().info("The student declined the files");
        return endOperationWithError(OVKErrorWithCodeAndUserInfo(OVKErrorCodeFilesDeclined));
    }
    acceptFiles();
}

void OVKShowOpenDialogOperation::acceptFiles() {
    if (auto made = vorn::VornRoot::ensureFolder(destinationFolder_, 0755); !made) return endOperationWithError(made.error());
    std::vector<std::string> accepted;
    for (const auto& url : fileURLs_) {
        auto from = *ovk_pathFromFileURL(url);
        std::string to;
        std::optional<vorn::Error> failure;
        // The name is only a guess until the no-replace rename or exclusive create takes it; a lost race tries the next number.
        for (int attempt = 0; attempt < 100; ++attempt) {
            to = availableDestinationPath(destinationFolder_, baseName(from));
            failure.reset();
            if (keepOriginalFiles_) failure = copyFile(from, to);
            else if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
                int code = errno;
                failure = code == EXDEV ? copyFile(from, to) : std::optional(posixError(code, to));
                if (!failure && code == EXDEV) ::unlink(from.c_str());
            }
            if (!failure || !failure->is(vorn::kPOSIXErrorDomain, EEXIST)) break;
        }
        if (failure) {
            log().error("Failed to move %{public}@ into the downloads: %{public}@", baseName(from), failure->description());
            return endOperationWithError(*failure);
        }
        accepted.push_back(ovk_fileURLWithPath(to));
    }
    {
        std::lock_guard lock(acceptedMutex_);
        accepted_ = accepted;
    }
    endOperationWithResultObject();
}

void OVKShowOpenDialogOperation::releaseAlert() {
    if (alert_ && service_) service_->releaseNotification(*alert_);
    alert_.reset();
    service_.reset();
}

void OVKShowOpenDialogOperation::cancel() {
    QNDOperation::cancel();
    vorn::DispatchQueue::main().async([weak = weak_from_this()] {
        auto self = std::static_pointer_cast<OVKShowOpenDialogOperation>(weak.lock());
        if (!self) return;
        if (self->alert_) self->service_->cancelNotification(*self->alert_);
        self->releaseAlert();
        if (self->isExecuting() && !self->isEnded()) self->endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
    });
}
