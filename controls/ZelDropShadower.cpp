#include "ZelDropShadower.h"

ZelDropShadower::ZelDropShadower (juce::Component* ownerToShadow, juce::Colour colour, int radius,
                                  juce::Point<int> offset, juce::Path shape)
    : owner (ownerToShadow)
{
    // Assigned field by field: the framework's constructor rejects radii below 1, which a
    // layout may well ask for.
    shadow.colour = colour;
    shadow.radius = radius;
    shadow.offset = offset;

    jassert (ownerToShadow != nullptr);

    if (ownerToShadow == nullptr)
        return;

    const auto ownerBounds = ownerToShadow->getBounds();

    setBounds (ownerBounds.getX() + offset.x - radius,
               ownerBounds.getY() + offset.y - radius,
               juce::jmax (0, ownerBounds.getWidth() + 2 * radius),
               juce::jmax (0, ownerBounds.getHeight() + 2 * radius));

    setVisible (true);

    if (auto* parent = ownerToShadow->getParentComponent())
    {
        parent->addChildComponent (this);
        ownerToShadow->toFront (false);
    }

    // The path traces the owner where it lies within this component; drawForPath then adds
    // the offset itself.
    const auto shift = juce::Point<float> ((float) (radius - offset.x), (float) (radius - offset.y));

    if (shape.isEmpty())
    {
        shadowPath.addRectangle (shift.x, shift.y, (float) ownerBounds.getWidth(), (float) ownerBounds.getHeight());
    }
    else
    {
        shadowPath = shape;
        shadowPath.applyTransform (juce::AffineTransform::translation (shift));
    }

    // Without this a hidden owner would leave its shadow on screen until something else
    // happened to repaint the shadower.
    ownerToShadow->addComponentListener (this);
}

ZelDropShadower::~ZelDropShadower()
{
    if (owner != nullptr)
        owner->removeComponentListener (this);
}

void ZelDropShadower::paint (juce::Graphics& g)
{
    if (owner == nullptr || ! owner->isVisible())
        return;

    if (shadow.radius > 0)
    {
        shadow.drawForPath (g, shadowPath);
    }
    else
    {
        // Nothing to blur: a hard-edged shadow.
        g.setColour (shadow.colour);
        g.fillPath (shadowPath, juce::AffineTransform::translation (shadow.offset.toFloat()));
    }
}

void ZelDropShadower::componentVisibilityChanged (juce::Component&)
{
    repaint();
}
