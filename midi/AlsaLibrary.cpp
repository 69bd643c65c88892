/*
 * Fills one table of function pointers from libasound at run time, so the program needs no link to
 * the library. load() opens it by name and hands it to bindAll(), which looks up each function the
 * ports call. The table is given out only when every lookup succeeded, so callers test one pointer
 * for null and then call through any member without further tests.
 */
#include "midi/AlsaLibrary.h"

#include "midi/LoadedLibrary.h"

namespace {

// The && chain stops at the first name not found and returns false. The members bound before it
// stay set, but load() then withholds the whole table.
bool bindAll(LoadedLibrary& library, AlsaLibrary& alsa)
{
    // Each name must be that of the member's own function, as the compiler cannot compare the two:
    // seq_port_info_set_capability and seq_port_info_set_type share one signature, so swapping
    // their names would still build. A function added to the struct needs its line here too, or
    // its pointer stays null.
    return library.bind(alsa.lib_error_set_handler, "snd_lib_error_set_handler") &&
           library.bind(alsa.strerror, "snd_strerror") &&
           library.bind(alsa.seq_open, "snd_seq_open") &&
           library.bind(alsa.seq_close, "snd_seq_close") &&
           library.bind(alsa.seq_set_client_name, "snd_seq_set_client_name") &&
           library.bind(alsa.seq_client_id, "snd_seq_client_id") &&
           library.bind(alsa.seq_alloc_named_queue, "snd_seq_alloc_named_queue") &&
           library.bind(alsa.seq_control_queue, "snd_seq_control_queue") &&
           library.bind(alsa.seq_drain_output, "snd_seq_drain_output") &&
           library.bind(alsa.seq_event_output_buffer, "snd_seq_event_output_buffer") &&
           library.bind(alsa.seq_event_input, "snd_seq_event_input") &&
           library.bind(alsa.seq_create_port, "snd_seq_create_port") &&
           library.bind(alsa.seq_get_any_port_info, "snd_seq_get_any_port_info") &&
           library.bind(alsa.seq_parse_address, "snd_seq_parse_address") &&
           library.bind(alsa.seq_connect_to, "snd_seq_connect_to") &&
           library.bind(alsa.seq_connect_from, "snd_seq_connect_from") &&
           library.bind(alsa.seq_port_info_malloc, "snd_seq_port_info_malloc") &&
           library.bind(alsa.seq_port_info_free, "snd_seq_port_info_free") &&
           library.bind(alsa.seq_port_info_set_name, "snd_seq_port_info_set_name") &&
           library.bind(alsa.seq_port_info_set_capability, "snd_seq_port_info_set_capability") &&
           library.bind(alsa.seq_port_info_set_type, "snd_seq_port_info_set_type") &&
           library.bind(alsa.seq_port_info_set_timestamping, "snd_seq_port_info_set_timestamping") &&
           library.bind(alsa.seq_port_info_set_timestamp_real, "snd_seq_port_info_set_timestamp_real") &&
           library.bind(alsa.seq_port_info_set_timestamp_queue, "snd_seq_port_info_set_timestamp_queue") &&
           library.bind(alsa.seq_port_info_get_port, "snd_seq_port_info_get_port") &&
           library.bind(alsa.seq_port_info_get_capability, "snd_seq_port_info_get_capability") &&
           library.bind(alsa.seq_queue_status_malloc, "snd_seq_queue_status_malloc") &&
           library.bind(alsa.seq_queue_status_free, "snd_seq_queue_status_free") &&
           library.bind(alsa.seq_get_queue_status, "snd_seq_get_queue_status") &&
           library.bind(alsa.seq_queue_status_get_real_time, "snd_seq_queue_status_get_real_time") &&
           library.bind(alsa.midi_event_new, "snd_midi_event_new") &&
           library.bind(alsa.midi_event_free, "snd_midi_event_free") &&
           library.bind(alsa.midi_event_no_status, "snd_midi_event_no_status") &&
           library.bind(alsa.midi_event_reset_encode, "snd_midi_event_reset_encode") &&
           library.bind(alsa.midi_event_reset_decode, "snd_midi_event_reset_decode") &&
           library.bind(alsa.midi_event_encode, "snd_midi_event_encode") &&
           library.bind(alsa.midi_event_decode, "snd_midi_event_decode");
}

}  // namespace

const AlsaLibrary* AlsaLibrary::load()
{
    // Zeroed at first, so a member that was never bound is null. Being static, it outlives the
    // call, and the returned pointer stays valid.
    static AlsaLibrary alsa{};
    // A static's initialiser runs once, even when threads call together, so a failed load is
    // remembered and not tried again.
    static const bool loaded = [] {
        LoadedLibrary library("libasound.so.2");
        return library.open() && bindAll(library, alsa);
    }();
    return loaded ? &alsa : nullptr;
}
