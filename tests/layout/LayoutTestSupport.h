#pragma once

#include <gtest/gtest.h>

#include <stdexcept>

#include "layout/PluginUI.h"

namespace LayoutTest
{
//==============================================================================
/** Stands in for the shell's device settings panel: a component with a look-and-feel of
    its own, which the settings page recolours.
*/
class StubSettingsComponent : public juce::Component
{
public:
    StubSettingsComponent() { setLookAndFeel (&ownLookAndFeel); }
    ~StubSettingsComponent() override { setLookAndFeel (nullptr); }

    juce::LookAndFeel_V4 ownLookAndFeel;
};

/** A PluginUI that can pretend to run standalone and hands out stub settings panels. */
class TestUI : public PluginUI
{
public:
    explicit TestUI (bool standalone = false) : isStandalone (standalone)
    {
        setVisible (true);
    }

    bool isStandalone;
    bool hasSettingsPanel = true;
    int settingsPanelsCreated = 0;

protected:
    bool runsStandalone() const override { return isStandalone; }

    std::unique_ptr<juce::Component> createDeviceSettingsComponent() override
    {
        ++settingsPanelsCreated;
        return hasSettingsPanel ? std::make_unique<StubSettingsComponent>() : nullptr;
    }
};

//==============================================================================
/** Wraps panels in a Product of 1024 x 512. */
inline juce::String product (const juce::String& panelsXml, const juce::String& code = "TL")
{
    return "<?xml version=\"1.0\"?><Product Name=\"Test\" Code=\"" + code
        + "\" Width=\"1024\" Height=\"512\"><MainWindow>" + panelsXml + "</MainWindow></Product>";
}

inline juce::String panel (const juce::String& parametersXml, const juce::String& attributes = "ID=\"p\" Name=\"Page\"")
{
    return "<Panel " + attributes + ">" + parametersXml + "</Panel>";
}

/** One page holding the given parameters. */
inline juce::String onePage (const juce::String& parametersXml)
{
    return product (panel (parametersXml));
}

//==============================================================================
/** The direct children of a component with this identifier, in z-order. */
inline juce::Array<juce::Component*> childrenWithId (const juce::Component& parent, const juce::String& id)
{
    juce::Array<juce::Component*> found;

    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            found.add (child);

    return found;
}

template <typename ComponentType>
ComponentType* childAs (const juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
        if (child->getComponentID() == id)
            return dynamic_cast<ComponentType*> (child);

    return nullptr;
}

/** Every identifier on a page, depth first, including nested children. */
inline juce::StringArray allIds (const juce::Component& parent)
{
    juce::StringArray ids;

    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID().isNotEmpty())
            ids.add (child->getComponentID());

        ids.addArray (allIds (*child));
    }

    return ids;
}

//==============================================================================
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> position, int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, position, now, clicks, false };
}

/** A press and release in the middle of the component, as the user makes it. */
inline void click (juce::Component& c)
{
    const auto e = mouseEventAt (c, c.getLocalBounds().getCentre().toFloat());
    c.mouseDown (e);
    c.mouseUp (e);
}

//==============================================================================
struct Report
{
    juce::String code, id;
    double value;
};

/** Collects every value report of a PluginUI. */
struct ReportLog
{
    explicit ReportLog (PluginUI& ui)
    {
        ui.onValueChanged = [this] (const juce::String& code, const juce::String& id, double value) {
            reports.push_back ({ code, id, value });
        };
    }

    /** The reports without their product code, for comparing with a list of expected ones. */
    std::vector<std::pair<juce::String, double>> idsAndValues() const
    {
        std::vector<std::pair<juce::String, double>> result;

        for (const auto& r : reports)
            result.emplace_back (r.id, r.value);

        return result;
    }

    std::vector<Report> reports;
};

using Reports = std::vector<std::pair<juce::String, double>>;

//==============================================================================
/** One page built from the given parameters, with its reports and skipped parameters logged. */
class OnePageFixture : public ::testing::Test
{
protected:
    void build (const juce::String& parameters)
    {
        ui.onParameterSkipped = [this] (const juce::String& id, const juce::String& reason) { skipped.add (id + ": " + reason); };
        ui.buildFromXml (onePage (parameters));
        ASSERT_EQ (ui.getNumPages(), 1);
    }

    juce::Component& page() const { return *ui.getPage (0); }

    template <typename ComponentType>
    ComponentType& control (const juce::String& id)
    {
        if (auto* c = childAs<ComponentType> (page(), id))
            return *c;

        throw std::runtime_error ("no control " + id.toStdString());
    }

    Reports idsAndValues() const { return log.idsAndValues(); }

    TestUI ui;
    ReportLog log { ui };
    juce::StringArray skipped;
};
} // namespace LayoutTest
