/*
 * Fills one table of JACK function pointers at run time, so that callers reach JACK through it
 * rather than by linking to it. The first load opens the library and binds each name in turn; the
 * outcome, good or bad, is kept for the rest of the run.
 */
#include "midi/JackLibrary.h"

#include "midi/LoadedLibrary.h"

namespace {

bool bindAll(LoadedLibrary& library, JackLibrary& jack)
{
    // The chain stops at the first name that fails, leaving the later pointers null. The compiler
    // does not check a name against the member beside it, and a member added to the struct without
    // a line here stays null though loading succeeds.
    return library.bind(jack.set_error_function, "jack_set_error_function") &&
           library.bind(jack.set_info_function, "jack_set_info_function") &&
           library.bind(jack.client_open, "jack_client_open") &&
           library.bind(jack.client_close, "jack_client_close") &&
           library.bind(jack.get_client_name, "jack_get_client_name") &&
           library.bind(jack.activate, "jack_activate") &&
           library.bind(jack.set_process_callback, "jack_set_process_callback") &&
           library.bind(jack.on_shutdown, "jack_on_shutdown") &&
           library.bind(jack.is_realtime, "jack_is_realtime") &&
           library.bind(jack.client_thread_id, "jack_client_thread_id") &&
           library.bind(jack.get_sample_rate, "jack_get_sample_rate") &&
           library.bind(jack.get_buffer_size, "jack_get_buffer_size") &&
           library.bind(jack.frame_time, "jack_frame_time") &&
           library.bind(jack.last_frame_time, "jack_last_frame_time") &&
           library.bind(jack.get_time, "jack_get_time") &&
           library.bind(jack.port_register, "jack_port_register") &&
           library.bind(jack.port_by_name, "jack_port_by_name") &&
           library.bind(jack.port_is_mine, "jack_port_is_mine") &&
           library.bind(jack.port_flags, "jack_port_flags") &&
           library.bind(jack.port_name, "jack_port_name") &&
           library.bind(jack.port_get_latency_range, "jack_port_get_latency_range") &&
           library.bind(jack.port_get_buffer, "jack_port_get_buffer") &&
           library.bind(jack.connect, "jack_connect") &&
           library.bind(jack.get_ports, "jack_get_ports") &&
           library.bind(jack.free, "jack_free") &&
           library.bind(jack.midi_clear_buffer, "jack_midi_clear_buffer") &&
           library.bind(jack.midi_event_write, "jack_midi_event_write") &&
           library.bind(jack.midi_get_event_count, "jack_midi_get_event_count") &&
           library.bind(jack.midi_event_get, "jack_midi_event_get");
}

}  // namespace

const JackLibrary* JackLibrary::load()
{
    static JackLibrary jack{};
    // Runs once, even when threads make the first call together. A failure is remembered too: JACK
    // installed later is found only after a restart.
    static const bool loaded = [] {
        LoadedLibrary library("libjack.so.0");
        return library.open() && bindAll(library, jack);
    }();
    // A table filled only in part is never handed out, so callers need to check just this pointer.
    return loaded ? &jack : nullptr;
}
