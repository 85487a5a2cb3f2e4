#version 330 core
// u_mode 0: flat colour; 1: glyph coverage in the red channel; 2: a picture; 3: a colour
// picker's square, the hue in the colour, saturation across (u) and value down (v); 4: a picture
// in grey (a button that is off).

uniform sampler2D u_texture;
uniform int u_mode;

in vec2 v_uv;
in vec4 v_colour;

out vec4 fragColour;

void main() {
  if (u_mode == 1) fragColour = vec4(v_colour.rgb, v_colour.a * texture(u_texture, v_uv).r);
  else if (u_mode == 2) fragColour = v_colour * texture(u_texture, v_uv);
  else if (u_mode == 3) fragColour = vec4(mix(vec3(1.0), v_colour.rgb, v_uv.x) * (1.0 - v_uv.y), v_colour.a);
  else if (u_mode == 4) {
    vec4 picture = texture(u_texture, v_uv);
    fragColour = v_colour * vec4(vec3(dot(picture.rgb, vec3(0.30, 0.59, 0.11))), picture.a);
  }
  else fragColour = v_colour;
}
