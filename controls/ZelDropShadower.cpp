#include "ZelDropShadower.h"

ZelDropShadower::ZelDropShadower (juce::Component* ownerToShadow, juce::Colour colour, int radius,
                                  juce::Point<int> offset, juce::Path shape)
    : owner (ownerToShadow),
      shadow (colour, radius, offset)
{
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
        shadowPath.addRectangle (shift.x, shift.y, (float) ownerBounds.getWidth(), (float) ownerBounds.getHeight());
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
    if (owner != nullptr && owner->isVisible())
        shadow.drawForPath (g, shadowPath);
}

void ZelDropShadower::componentVisibilityChanged (juce::Component&)
{
    repaint();
}
