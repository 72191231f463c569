/*
 * Connects the processor to the host's context-info extension. set_host_application refines the
 * host type from the application's name, and set_component_handler swaps in the provider found on
 * the handler. Notifications only raise a flag; read_pending, run from the timer or called
 * directly, turns that flag into one read of name, colour, mute, solo and index, delivered through
 * the callback. Every use of the provider pointers goes through provider_lock, and read calls
 * read_value while it already holds the lock.
 */
#include "processor/Host_Context.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <array>

namespace
{
// The room offered to the host for a channel name, in UTF-16 characters with its terminator. The
// buffer has one more, always zero, for a host that fills them all.
constexpr Steinberg::int32 name_capacity = 128;

// Byte 0 is the lowest: 0x11223344 gives 0x44 for byte 0 and 0x11 for byte 3.
juce::uint8 byte_of(juce::uint32 value, int byte) { return static_cast<juce::uint8>(value >> (8 * byte)); }

// Returns the interface with the reference that queryInterface added, which the caller must
// release; null when the object refuses the ID.
template <typename Interface> Interface* query(Steinberg::FUnknown* object, const Steinberg::TUID iid)
{
    void* result = nullptr;
    return object->queryInterface(iid, &result) == Steinberg::kResultOk ? static_cast<Interface*>(result) : nullptr;
}
} // namespace

// The PluginHostType is set to the given type only to reuse its Live test.
bool host_colour_is_read(juce::PluginHostType::HostType host)
{
    juce::PluginHostType type;
    type.type = host;
    return !type.isAbletonLive();
}

// For Ardour the highest byte is red and the lowest is alpha; otherwise the lowest is red. For
// example, 0x000000FF is opaque black for Ardour but fully transparent red elsewhere.
juce::Colour host_colour(Steinberg::int32 value, juce::PluginHostType::HostType host)
{
    const auto v = static_cast<juce::uint32>(value);
    if (host == juce::PluginHostType::Ardour)
        return juce::Colour(byte_of(v, 3), byte_of(v, 2), byte_of(v, 1), byte_of(v, 0));
    return juce::Colour(byte_of(v, 0), byte_of(v, 1), byte_of(v, 2), byte_of(v, 3));
}

Host_Context::Host_Context(juce::PluginHostType::HostType host, std::function<void(const Track_Context&)> deliver_)
    : host_type(host), deliver(std::move(deliver_))
{
    // The timer starts at once, so notifications are picked up even before any editor exists.
    startTimer(tick_ms);
}

Host_Context::~Host_Context()
{
    // The timer stops first, so no tick runs read_pending during or after teardown.
    stopTimer();
    drop_provider();
}

void Host_Context::set_host_application(Steinberg::FUnknown* host)
{
    auto* application = host != nullptr ? query<Steinberg::Vst::IHostApplication>(host, Steinberg::Vst::IHostApplication_iid) : nullptr;
    // Only an application that answers IHostApplication can rename the host; otherwise the type
    // given at construction stands.
    if (application == nullptr)
        return;
    Steinberg::Vst::String128 name{};
    const bool named = application->getName(name) == Steinberg::kResultOk;
    // The query's reference is released at once; only the name is kept.
    application->release();
    // Forces a terminator into the last slot in case the host filled the whole buffer.
    name[std::size(name) - 1] = 0;
    // Any name containing Ardour, in any case, switches to Ardour's colour layout; other names
    // leave the type unchanged.
    if (named && juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))).containsIgnoreCase("Ardour"))
        host_type = juce::PluginHostType::Ardour;
}

void Host_Context::set_component_handler(Steinberg::FUnknown* handler)
{
    // The richer provider is asked first; when it is found it also serves as the reader, so a
    // single reference covers both.
    Presonus::IContextInfoProvider2* new_writer = nullptr;
    Presonus::IContextInfoProvider* new_reader = nullptr;
    if (handler != nullptr)
    {
        new_writer = query<Presonus::IContextInfoProvider2>(handler, Presonus::IContextInfoProvider2_iid);
        new_reader = new_writer != nullptr
                         ? new_writer
                         : query<Presonus::IContextInfoProvider>(handler, Presonus::IContextInfoProvider_iid);
    }
    // The queries above run outside the lock; the old provider is released before the new one is
    // stored.
    drop_provider();
    const std::lock_guard hold(provider_lock);
    reader = new_reader;
    writer = new_writer;
}

void Host_Context::drop_provider()
{
    // Both pointers are cleared under the lock, but the release happens outside it, so the host's
    // release never runs with provider_lock held. Only reader is released, because writer is
    // either null or the same object.
    Presonus::IContextInfoProvider* old = nullptr;
    {
        const std::lock_guard hold(provider_lock);
        std::swap(old, reader);
        writer = nullptr;
    }
    if (old != nullptr)
        old->release();
}

Steinberg::tresult Host_Context::query_from_controller(const Steinberg::TUID interface_id, void** obj)
{
    using Steinberg::FUnknownPrivate::iidEqual;
    // FUnknown is refused here, so it stays the controller's to answer.
    if (iidEqual(interface_id, Presonus::IContextInfoHandler_iid) || iidEqual(interface_id, Presonus::IContextInfoHandler2_iid))
        return queryInterface(interface_id, obj);
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::tresult PLUGIN_API Host_Context::queryInterface(const Steinberg::TUID interface_id, void** obj)
{
    using namespace Steinberg;
    // FUnknown maps to the first handler base, giving one identity for it; every success adds a
    // reference.
    if (FUnknownPrivate::iidEqual(interface_id, Presonus::IContextInfoHandler_iid)
        || FUnknownPrivate::iidEqual(interface_id, FUnknown_iid))
        *obj = static_cast<Presonus::IContextInfoHandler*>(this);
    else if (FUnknownPrivate::iidEqual(interface_id, Presonus::IContextInfoHandler2_iid))
        *obj = static_cast<Presonus::IContextInfoHandler2*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

// Only a flag, so it is cheap on the audio thread; several notifications before a tick collapse
// into one read.
void PLUGIN_API Host_Context::notifyContextInfoChange() { changed.store(true, std::memory_order_release); }

void PLUGIN_API Host_Context::notifyContextInfoChange(Steinberg::FIDString) { notifyContextInfoChange(); }

bool Host_Context::getContextInfoValue(int& value, Steinberg::FIDString id)
{
    const std::lock_guard hold(provider_lock);
    return read_value(value, id);
}

// The caller must hold provider_lock; read() calls this while holding it, and std::mutex is not
// recursive. value is left untouched when the host does not answer.
bool Host_Context::read_value(int& value, Steinberg::FIDString id)
{
    Steinberg::int32 answer = 0;
    if (reader == nullptr || reader->getContextInfoValue(answer, id) != Steinberg::kResultOk)
        return false;
    value = answer;
    return true;
}

bool Host_Context::setContextInfoValue(Steinberg::FIDString id, int value)
{
    const std::lock_guard hold(provider_lock);
    return writer != nullptr && writer->setContextInfoValue(id, static_cast<Steinberg::int32>(value)) == Steinberg::kResultOk;
}

void Host_Context::read_pending()
{
    // exchange clears the flag before the read, so a notification that arrives during the read
    // raises it again for the next tick.
    if (!changed.exchange(false, std::memory_order_acq_rel))
        return;
    if (auto context = read())
        deliver(*context);
}

std::optional<Track_Context> Host_Context::read()
{
    namespace Key = Presonus::ContextInfo;
    const std::lock_guard hold(provider_lock);
    if (reader == nullptr)
        return std::nullopt;

    Track_Context context;
    bool answered = false;

    // The extra element stays zero, so the string ends even when the host fills all name_capacity
    // characters.
    std::array<Steinberg::Vst::TChar, name_capacity + 1> name{};
    if (reader->getContextInfoString(name.data(), name_capacity, Key::kName) == Steinberg::kResultOk)
    {
        using UTF16 = juce::CharPointer_UTF16::CharType;
        context.name = juce::String(juce::CharPointer_UTF16(reinterpret_cast<const UTF16*>(name.data())));
        answered = true;
    }
    // A Live host's colour is not read at all, leaving the transparent default.
    if (int colour = 0; host_colour_is_read(host_type) && read_value(colour, Key::kColor))
    {
        context.colour = host_colour(colour, host_type);
        answered = true;
    }
    int mute = 0, solo = 0, index = -1;
    // read_value comes first in each ||, so every key is asked even after another has answered.
    for (auto [value, key] : {std::pair{&mute, Key::kMute}, std::pair{&solo, Key::kSolo}, std::pair{&index, Key::kIndex}})
        answered = read_value(*value, key) || answered;
    // Unanswered keys keep their starting values here, so mute and solo come out false and index
    // -1.
    context.mute = mute != 0;
    context.solo = solo != 0;
    context.index = index;

    if (!answered)
        return std::nullopt;
    return context;
}
