// The class framework's protocol of a full-name editor's delegate: told of
// each committed change of one of the four name fields. It lives with the
// pane because the framework links no UI.
#pragma once

class PUPUserFullNameEditorView;

class OVKFullNameEditorViewDelegate {
public:
    virtual ~OVKFullNameEditorViewDelegate() = default;
    virtual void userFullNameEditorDidEditGivenName(PUPUserFullNameEditorView& editor) = 0;
    virtual void userFullNameEditorDidEditFamilyName(PUPUserFullNameEditorView& editor) = 0;
    virtual void userFullNameEditorDidEditPhoneticGivenName(PUPUserFullNameEditorView& editor) = 0;
    virtual void userFullNameEditorDidEditPhoneticFamilyName(PUPUserFullNameEditorView& editor) = 0;
};
