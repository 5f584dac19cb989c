// What the multi-user manager calls on a registered user-switch stakeholder:
// willSwitchUser when the current user is about to be switched out, and, for a
// user-sync stakeholder, uploadContent when the manager runs it again for that
// user inside the sync bubble. The manager may call from any thread.
#pragma once

namespace vorn {

class UMUserSwitchStakeholder {
public:
    virtual ~UMUserSwitchStakeholder() = default;
    virtual void willSwitchUser() = 0;
};

class UMUserSyncStakeholder : public UMUserSwitchStakeholder {
public:
    virtual void uploadContent() = 0;
};

}  // namespace vorn
