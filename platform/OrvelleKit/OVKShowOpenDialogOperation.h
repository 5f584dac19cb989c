// The accept-file dialog: offers files a teacher sent to the student through
// the system alert service ("Accept" / "Decline"), and moves the accepted
// files into the student's Downloads folder without ever replacing a file
// there ("notes.pdf", then "notes 2.pdf", ...). With keepOriginalFiles the
// files are copied instead; with autoAccept nobody is asked.
//
//   auto dialog = std::make_shared<OVKShowOpenDialogOperation>(urls, false, preview, "Ms Ada", false,
//                                                              "com.quorvin.notes", "Worksheets");
//   dialog->setDestinationFolder(root + "/users/ada/Downloads");
//   dialog->addTarget(owner, [](QNDOperation& op) { use(op.error()); }, QNDOperationEventFinished);
//   ovk_backgroundQueue().addOperation(dialog);
//   ... dialog->acceptedFileURLs();      // where the files are now
//
// Only regular files are offered (a link or folder fails the dialog with
// OrvelleKit error 2 "fileURLs"); a declined or dismissed dialog is OrvelleKit
// error 113, nothing moved; a cancel is Quendle error 404. The sender's name
// and the description are shown as text, never used as a format. The alert
// service is class-wide (setSystemAlertService); without one the dialog fails
// with OrvelleKit error 9. Thread-safe to start from any queue; the alert is
// driven on the main thread.
#pragma once

#include "Quendle/QNDOperation.h"
#include "SystemAlerts/SystemAlertService.h"

#include "Foundation/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class OVKShowOpenDialogOperation : public QNDOperation {
public:
    OVKShowOpenDialogOperation(std::set<std::string> fileURLs, bool keepOriginalFiles, std::optional<vorn::Data> previewImageData,
                               std::optional<std::string> senderName, bool autoAccept,
                               std::optional<std::string> sourceBundleIdentifier, std::optional<std::string> filesDescription);

    static void setSystemAlertService(std::shared_ptr<vorn::SystemAlertService> service);
    static std::shared_ptr<vorn::SystemAlertService> systemAlertService();

    // The folder accepted files go to (made when missing); required.
    void setDestinationFolder(std::string folder) { destinationFolder_ = std::move(folder); }
    const std::set<std::string>& fileURLs() const { return fileURLs_; }
    // file: URLs of the accepted files in their new place, once finished.
    std::vector<std::string> acceptedFileURLs() const;

    // The first free "<stem>[ N]<extension>" in folder, for a file called name.
    static std::string availableDestinationPath(const std::string& folder, const std::string& name);

    void cancel() override;

protected:
    bool isAsynchronous() const override { return true; }
    void main() override;

private:
    void show();
    void answered(unsigned long flags);
    void acceptFiles();
    void releaseAlert();

    std::set<std::string> fileURLs_;
    bool keepOriginalFiles_;
    std::optional<vorn::Data> previewImageData_;
    std::optional<std::string> senderName_;
    bool autoAccept_;
    std::optional<std::string> sourceBundleIdentifier_;
    std::optional<std::string> filesDescription_;
    std::string destinationFolder_;
    std::optional<vorn::SystemAlertHandle> alert_;
    std::shared_ptr<vorn::SystemAlertService> service_;
    mutable std::mutex acceptedMutex_;
    std::vector<std::string> accepted_;
};
