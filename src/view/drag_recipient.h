// drag_recipient.h: the mix-in that makes a component a drop target of the
// application's drags. The toolkit carries a drag as the "%p" text of its
// jdrag; the recipient reads it back and talks to its receiver object.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kiv/kernel.h"

struct t_jdrag;

class DragRecipient : public juce::DragAndDropTarget {
public:
    ~DragRecipient() override = default;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    virtual t_object* getDragReceiver() { return nullptr; }
    virtual t_object* getDragReference() { return nullptr; }
    virtual void setRecipientComponent(juce::Component* c) { recipient_ = c; }

    // The drag a description names, with the receiver and reference fetched;
    // null when it names none or there is no receiver.
    t_jdrag* getDrag(const juce::var& description);
    t_object* receiver() const { return receiver_; }
    // Sends "dragdrop" with the point as given.
    void sendDrop(t_jdrag* drag, const SourceDetails& details);
    t_object* reference() const { return reference_; }

    // The hint written while a drag moves over a target: the title and the
    // text for the given state of the Option key.
    static void dragHint(t_jdrag* drag, t_object* receiver, bool option, juce::String& title,
                         juce::String& text);

private:
    t_object* receiver_ = nullptr;
    t_object* reference_ = nullptr;
    juce::Component* recipient_ = nullptr;
};
