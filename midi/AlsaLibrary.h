#pragma once

#include <alsa/asoundlib.h>

// The part of libasound the ALSA sequencer ports use, loaded when they are
// first asked for, so that the program starts and plays where ALSA is not
// installed. One pointer per function, each named as the function without
// its "snd_"; the header's macros that call functions are spelt out with
// these where the ports use them.
struct AlsaLibrary {
    decltype(&::snd_lib_error_set_handler) lib_error_set_handler;
    decltype(&::snd_strerror) strerror;
    decltype(&::snd_seq_open) seq_open;
    decltype(&::snd_seq_close) seq_close;
    decltype(&::snd_seq_set_client_name) seq_set_client_name;
    decltype(&::snd_seq_client_id) seq_client_id;
    decltype(&::snd_seq_alloc_named_queue) seq_alloc_named_queue;
    decltype(&::snd_seq_control_queue) seq_control_queue;
    decltype(&::snd_seq_drain_output) seq_drain_output;
    decltype(&::snd_seq_event_output_buffer) seq_event_output_buffer;
    decltype(&::snd_seq_event_input) seq_event_input;
    decltype(&::snd_seq_create_port) seq_create_port;
    decltype(&::snd_seq_get_any_port_info) seq_get_any_port_info;
    decltype(&::snd_seq_parse_address) seq_parse_address;
    decltype(&::snd_seq_connect_to) seq_connect_to;
    decltype(&::snd_seq_connect_from) seq_connect_from;
    decltype(&::snd_seq_port_info_malloc) seq_port_info_malloc;
    decltype(&::snd_seq_port_info_free) seq_port_info_free;
    decltype(&::snd_seq_port_info_set_name) seq_port_info_set_name;
    decltype(&::snd_seq_port_info_set_capability) seq_port_info_set_capability;
    decltype(&::snd_seq_port_info_set_type) seq_port_info_set_type;
    decltype(&::snd_seq_port_info_set_timestamping) seq_port_info_set_timestamping;
    decltype(&::snd_seq_port_info_set_timestamp_real) seq_port_info_set_timestamp_real;
    decltype(&::snd_seq_port_info_set_timestamp_queue) seq_port_info_set_timestamp_queue;
    decltype(&::snd_seq_port_info_get_port) seq_port_info_get_port;
    decltype(&::snd_seq_port_info_get_capability) seq_port_info_get_capability;
    decltype(&::snd_seq_queue_status_malloc) seq_queue_status_malloc;
    decltype(&::snd_seq_queue_status_free) seq_queue_status_free;
    decltype(&::snd_seq_get_queue_status) seq_get_queue_status;
    decltype(&::snd_seq_queue_status_get_real_time) seq_queue_status_get_real_time;
    decltype(&::snd_midi_event_new) midi_event_new;
    decltype(&::snd_midi_event_free) midi_event_free;
    decltype(&::snd_midi_event_no_status) midi_event_no_status;
    decltype(&::snd_midi_event_reset_encode) midi_event_reset_encode;
    decltype(&::snd_midi_event_reset_decode) midi_event_reset_decode;
    decltype(&::snd_midi_event_encode) midi_event_encode;
    decltype(&::snd_midi_event_decode) midi_event_decode;

    // The library, loaded on the first call and kept to the end; null when
    // it is not installed or lacks a function.
    static const AlsaLibrary* load();
};
