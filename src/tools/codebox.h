// codebox.h: the code box, a box that edits code inside a patcher: one
// editor per patcher view, its text saved with the patcher under "code".
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include "kiv/jbox.h"
#include "tools/code_editor.h"

struct _hashtab;
struct _linklist;

typedef struct _codebox {
    t_jbox b;
    t_symbol* syntax;
    long loading;
    int32_t margin;
    long insidebar;
    struct _hashtab* views;
    char* code;
    t_object* compiletarget;
    struct _linklist* errors;
    char dirty;
    char drawermode;
} t_codebox;

class CodeBoxComponent : public juce::Component, public JedCodeEditorComponent::JedListener {
public:
    explicit CodeBoxComponent(t_codebox* box);
    ~CodeBoxComponent() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void evaluate() override;

    void zoomTo(double zoom);
    void setMargin(int margin) { margin_ = margin; }
    void setInsideBar(bool on) { insideBar_ = on; }
    JedTextEditor& getTextEditor() { return *editor_; }
    // The compile button's hit area.
    juce::Rectangle<float> compileArea() const;
    bool isOverCompile() const { return over_; }

    // The compile icon, loaded once per process; null without the file.
    static std::unique_ptr<juce::Drawable> m_compile;

private:
    t_codebox* box_;
    std::unique_ptr<JedTextEditor> editor_;
    int margin_ = 0;
    double zoom_ = 1.0;
    float baseHeight_;
    bool over_ = false, pressed_ = false, insideBar_ = false;
};

extern "C" {
void codebox_initclass(void);
}  // extern "C"
