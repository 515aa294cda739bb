#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace wavelith
{
//==============================================================================
/**
    Mirrors one parameter of a value tree state and delivers its changes on the message thread,
    whichever thread made them.

    A change made on the message thread is delivered at once; a change made on any other thread
    (host automation on the audio thread, a host's worker) is handed to the message thread, and
    several such changes before it gets there collapse into one delivery of the latest value.
    The audio thread therefore never runs a callback.

    A delivery always carries the parameter's present value, never the one its notification
    came with: when several threads change a parameter at once, their notifications may arrive
    in another order than their writes, and the last one to arrive must not leave an older value
    in place.

    ValueAttachment (FloatAttachment, BoolAttachment) says what a delivery does; this base holds
    the listener registration, the hand-over and the host's change gestures.
*/
class AttachmentBase : public juce::AudioProcessorValueTreeState::Listener,
                       public juce::AsyncUpdater
{
public:
    /** Remembers the state and the parameter; the derived constructor registers as a listener
        once the object is complete (startListening). The state must outlive the attachment. A
        parameter ID the state does not know leaves the attachment inert.
    */
    AttachmentBase (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

    /** Any pending hand-over is dropped. Derived classes unregister first, in their own
        destructors, so that no listener call reaches a half-destroyed object.
    */
    ~AttachmentBase() override;

    //==============================================================================
    /** Called by the value tree state, on any thread, after the parameter changed.

        On the message thread the parameter's present value is delivered at once and any pending
        hand-over from another thread is dropped (this delivery covers it); elsewhere a hand-over
        to the message thread is requested. The value passed in is not used: it may be older
        than the parameter's.
    */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Delivers a plain value: mirrors it and runs the owner's callback. Message thread only. */
    virtual void setValue (float newValue) = 0;

    /** Delivers the parameter's present value, after a change on another thread. */
    void handleAsyncUpdate() override;

    //==============================================================================
    /** Tells the host that the user starts changing the parameter (a drag begins). Does
        nothing when the parameter does not exist.
    */
    void beginGesture();

    /** Tells the host that the user has finished changing the parameter. */
    void endGesture();

protected:
    /** The observed parameter, or null when the state has no parameter with this ID. */
    juce::RangedAudioParameter* getParameter() const;

    /** Registers as a listener of the parameter, then delivers its present value as if it had
        just changed to it (nothing when the parameter does not exist). The last step of every
        derived constructor: the audio thread may call parameterChanged as soon as the listener is
        registered, so the whole object has to exist by then.
    */
    void startListening();

    /** Unregisters from the state and drops any pending hand-over; the first step of every
        derived destructor.
    */
    void detach();

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::String parameterID;

private:
    /** The parameter's plain value as it is now, read from the parameter itself (any thread
        may have written it last); 0 when the parameter does not exist.
    */
    float getPresentValue() const;

    JUCE_DECLARE_NON_COPYABLE (AttachmentBase)
};

} // namespace wavelith
