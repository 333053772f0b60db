function(being){ brain_x = 31; brain_y = 0; brain_z = 7; brain_value = 200; q = brain_value;
 attention_actor_index = 13; attention_episode_index = 0 - 5; attention_body_index = 9;
 preference_chat = 255; posture = 3; drive_hunger = 100; drive_sex = 0 - 1; }