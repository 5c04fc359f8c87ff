// The application's Dock presence (activation policy) and activation. Desktop Linux has
// no per-app Dock policy, so RecordedApplicationActivation keeps what was asked, for the
// settings page and tests, and does nothing else.
#pragma once

namespace Velmo {

class ApplicationActivation {
public:
    enum class Policy {
        regular,   // a Dock icon and a menu bar
        accessory, // no Dock icon
    };

    virtual ~ApplicationActivation() = default;
    virtual void setActivationPolicy(Policy policy) = 0;
    // Brings the app to the front.
    virtual void activate() = 0;
};

class RecordedApplicationActivation final : public ApplicationActivation {
public:
    void setActivationPolicy(Policy policy) override { m_policy = policy; }
    void activate() override { ++m_activations; }

    Policy policy() const { return m_policy; }
    int activations() const { return m_activations; }

private:
    Policy m_policy = Policy::regular;
    int m_activations = 0;
};

} // namespace Velmo
