#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

// The part of libjack the JACK ports use, loaded when they are first asked
// for, so that the program starts and plays where JACK is not installed. One
// pointer per function, each named as the function without its "jack_".
struct JackLibrary {
    decltype(&::jack_set_error_function) set_error_function;
    decltype(&::jack_set_info_function) set_info_function;
    decltype(&::jack_client_open) client_open;
    decltype(&::jack_client_close) client_close;
    decltype(&::jack_get_client_name) get_client_name;
    decltype(&::jack_activate) activate;
    decltype(&::jack_set_process_callback) set_process_callback;
    decltype(&::jack_on_shutdown) on_shutdown;
    decltype(&::jack_is_realtime) is_realtime;
    decltype(&::jack_client_thread_id) client_thread_id;
    decltype(&::jack_get_sample_rate) get_sample_rate;
    decltype(&::jack_get_buffer_size) get_buffer_size;
    decltype(&::jack_frame_time) frame_time;
    decltype(&::jack_last_frame_time) last_frame_time;
    decltype(&::jack_get_time) get_time;
    decltype(&::jack_port_register) port_register;
    decltype(&::jack_port_by_name) port_by_name;
    decltype(&::jack_port_is_mine) port_is_mine;
    decltype(&::jack_port_flags) port_flags;
    decltype(&::jack_port_name) port_name;
    decltype(&::jack_port_get_latency_range) port_get_latency_range;
    decltype(&::jack_port_get_buffer) port_get_buffer;
    decltype(&::jack_connect) connect;
    decltype(&::jack_get_ports) get_ports;
    decltype(&::jack_free) free;
    decltype(&::jack_midi_clear_buffer) midi_clear_buffer;
    decltype(&::jack_midi_event_write) midi_event_write;
    decltype(&::jack_midi_get_event_count) midi_get_event_count;
    decltype(&::jack_midi_event_get) midi_event_get;

    // The library, loaded on the first call and kept to the end; null when
    // it is not installed or lacks a function.
    static const JackLibrary* load();
};
